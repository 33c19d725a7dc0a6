// Names each case of a parameterised test after its table entry.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace fixture
{

// The entry's `name`, with every character a test name may not hold turned into '_'.
struct CaseName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const
    {
        std::string name = param_info.param.name;
        for (char& c : name)
        {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0)
            {
                c = '_';
            }
        }
        return name;
    }
};

} // namespace fixture
