#pragma once
// The environment a test starts one of the programs with, as a scheduler starts it: the
// system's own, with HKLM_ROOT set, the offscreen platform, no display, no stop point and
// no progress interval of a test's, then the test's changes (an empty value removes the
// variable).
#include <QProcessEnvironment>

#include <map>
#include <string>

namespace testing_support {

inline QProcessEnvironment programEnvironment(const std::string& registryRoot,
                                              const std::map<std::string, std::string>& changes = {}) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HKLM_ROOT", QString::fromStdString(registryRoot));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("CLOCKFERRY_STOP_AT");
    environment.remove("CLOCKFERRY_PROGRESS_INTERVAL");
    for (const auto& [name, value] : changes) {
        if (value.empty())
            environment.remove(QString::fromStdString(name));
        else
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    return environment;
}

}  // namespace testing_support
