// A converter that runs nothing, for tests of its readers and writers one at a time: files
// served from memory (and what it writes caught there), the console scripted. It needs no test
// framework, so the fuzz targets use it too.
#pragma once

#include "core/KELVANE7.h"
#include "platform/console.h"
#include "tests/support/in_process_run.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_console.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture
{

struct ReaderSession
{
    explicit ReaderSession(std::string script = std::string(),
                           MemoryFilesMode mode = MemoryFilesMode::kInputAndOutput)
        : files_guard(files, mode), console(std::move(script))
    {
    }

    // Points the six module names at prefix's files, as a run names them.
    void name_modules(const std::string& module_prefix)
    {
        prefix = module_prefix;
        k.cel0_fileBuffer = run_module_name(prefix, "CEL0");
        k.ldef_fileBuffer = run_module_name(prefix, "LDEF");
        k.spdm_fileBuffer = run_module_name(prefix, "SPDM");
        k.ddsh_fileBuffer = run_module_name(prefix, "DDSH");
        k.iref_fileBuffer = run_module_name(prefix, "IREF");
        k.xref_fileBuffer = run_module_name(prefix, "XREF");
    }

    // Serves bytes as module ("LDEF") under the prefix name_modules last set.
    void put_module(const std::string& module, std::vector<std::uint8_t> bytes)
    {
        files.put(run_module_name(prefix, module), std::move(bytes));
    }

    void put_modules(const RunModules& modules)
    {
        for (const auto& [module, bytes] : modules)
        {
            put_module(module, bytes);
        }
    }

    // Console output since the last call.
    std::string console_since()
    {
        const std::string& all = console.output();
        std::string recent = all.substr(mark);
        mark = all.size();
        return recent;
    }

    // Serves bytes as the file name and opens it on infile1; false when it does not open.
    bool open_input(const std::string& name, std::vector<std::uint8_t> bytes)
    {
        input_size = bytes.size();
        files.put(name, std::move(bytes));
        return k.infile1.open(name.c_str());
    }

    // Reads what is left of infile1 and says how many bytes of the input came before it.
    std::size_t consumed()
    {
        std::size_t left = 0;
        while (k.infile1.get() >= 0)
        {
            ++left;
        }
        return input_size - left;
    }

    // What the converter wrote into the in-memory file name; empty when there is none.
    std::string written(const std::string& name) const
    {
        const std::vector<std::uint8_t>* bytes = files.find(name);
        return bytes == nullptr ? std::string() : std::string(bytes->begin(), bytes->end());
    }

    MemoryFiles files;
    MemoryFilesGuard files_guard;
    ScriptedConsole console;
    platform::ConsoleGuard console_guard{console};
    kelvane4 k{kelvane4::NoRun{}};
    std::string prefix;
    std::size_t mark = 0;
    std::size_t input_size = 0;
};

struct WrittenRecord
{
    std::string record;
    std::string console;
};

// What write(k) puts through k.outfile1, opened on an in-memory file, and what it prints.
template <typename Write> WrittenRecord write_record(kelvane4& k, Write write)
{
    MemoryFiles files;
    MemoryFilesGuard files_guard(files);
    ScriptedConsole console;
    platform::ConsoleGuard console_guard(console);
    k.outfile1.open("record.dem");
    write(k);
    k.outfile1.close();
    const std::vector<std::uint8_t>* bytes = files.find("record.dem");
    return {bytes == nullptr ? std::string() : std::string(bytes->begin(), bytes->end()),
            console.output()};
}

} // namespace fixture
