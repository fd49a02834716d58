#include "platform/services/user_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace hk {

namespace fs = std::filesystem;

fs::path HomeFolder() {
    if (const char* env = std::getenv("HOME"); env && *env) return env;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return {};
}

fs::path XdgFolder(const char* variable, const fs::path& underHome) {
    if (const char* dir = std::getenv(variable); dir && *dir && fs::path(dir).is_absolute())
        return dir;
    return HomeFolder() / underHome;
}

std::string ReadSmallFile(const fs::path& file, std::uintmax_t maxBytes, std::string_view what,
                          std::string& text) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    if (status.type() != fs::file_type::regular) return "is not a regular file";
    if (const std::uintmax_t size = fs::file_size(file, ec); !ec && size > maxBytes) {
        return "is too large to be " + std::string(what) + " (" + std::to_string(size) + " bytes)";
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::string("cannot be read (") + std::strerror(errno) + ")";
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return {};
}

std::string ParseJsonObject(const std::string& text, nlohmann::json& doc) {
    using Json = nlohmann::json;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "is empty";
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& error) {
        return "is not valid JSON (error at byte " + std::to_string(error.byte) + ")";
    } catch (const Json::out_of_range&) {
        return "is not valid JSON (a number is out of range)";
    } catch (const std::exception&) {
        return "is not valid JSON";
    }
    if (!doc.is_object()) return std::string("holds a JSON ") + doc.type_name() + ", not an object";
    return {};
}

std::string QuotedPath(const fs::path& path) {
    return QuotedText(path.native(), kQuotedPathLimit);
}

}  // namespace hk
