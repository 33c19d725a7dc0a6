// operator new that fails on demand, for the code paths where a shortage of memory shows as
// std::bad_alloc. Only a test program that links tests/support/failing_new.cpp has it.
#pragma once

namespace fixture
{

// While the guard lives, `allowed` more allocations through operator new succeed and every
// later one throws std::bad_alloc; the limit in force before comes back after.
class NewLimitGuard
{
  public:
    explicit NewLimitGuard(long allowed);
    ~NewLimitGuard();
    NewLimitGuard(const NewLimitGuard&) = delete;
    NewLimitGuard& operator=(const NewLimitGuard&) = delete;

  private:
    long previous_;
};

} // namespace fixture
