// Stands in for the runner behind the set-uid test build of osascript: prints who it runs as,
// its arguments, its environment and its working folder, as one JSON object on stdout.
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    nlohmann::json report;
    report["uid"] = ::getuid();
    report["euid"] = ::geteuid();
    report["gid"] = ::getgid();
    report["egid"] = ::getegid();
    std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)));
    ::getgroups(static_cast<int>(groups.size()), groups.data());
    report["groups"] = groups;
    report["args"] = std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    report["env"] = environment;
    report["cwd"] = std::filesystem::current_path().string();
    std::cout << report.dump() << "\n";
    return 0;
}
