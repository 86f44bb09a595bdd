#pragma once
// The monitor program: one per user session ("HIDloader"), a hidden window and its event loop.

#include <QStringList>

namespace kestrava::ostrum {

class COstrumApp {
  public:
    COstrumApp(int& argc, char** argv);
    // Returns the program's exit status.
    int Run();

  private:
    int& argc_;
    char** argv_;
};

}  // namespace kestrava::ostrum
