#pragma once
// One running copy per user session, like a named mutex: the first holder of the name wins
// until it ends.

#include <string>

namespace kestrava {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& name);  // the monitor uses "HIDloader"
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another holder of the name is running.
    bool IsFirst() const { return first_; }

private:
    int fd_ = -1;
    bool first_ = true;
};

}  // namespace kestrava
