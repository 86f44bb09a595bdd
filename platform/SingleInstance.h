#pragma once
// One running copy per user session, like a named mutex: the first holder of the name wins
// until it ends.

#include <string>

namespace kestrava {

class SingleInstance {
  public:
    enum class State {
        First,        // this process holds the name
        Another,      // another holder of the name is running
        Unavailable,  // no private lock can be had: nobody can tell whether another copy runs
    };

    explicit SingleInstance(const std::string& name);  // the monitor uses "HIDloader"
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    State GetState() const { return state_; }
    bool IsFirst() const { return state_ == State::First; }

  private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace kestrava
