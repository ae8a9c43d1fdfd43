// A fresh directory per test case, with small helpers for its files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class Scratch {
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "foot-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
    std::string read(const std::string& name) const { return read_file(path_ / name); }
    static std::string read_file(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

// The two messages as the caller reads them.
inline const std::string parameter_message =
    "he \x83\x4E\x83\x8D\x83\x5C\x83\x43\x83\x68\x83\x70\x83\x89\x83\x81\x81\x5B"
    "\x83\x5E\x82\xF0\x8E\x77\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\r\n";
inline const std::string no_answer_message =
    "he \x8A\x84\x82\xE8\x8F\x6F\x82\xB9\x82\xDC\x82\xB9\x82\xF1\r\n";

// A point file with the start point at the origin and the main tangent along +x.
inline std::string along_x(const std::string& sy, const std::string& sx)
{
    return "hp1 0 0\r\nhp2 0 1000\r\nhp3 " + sy + " " + sx + "\r\n";
}
