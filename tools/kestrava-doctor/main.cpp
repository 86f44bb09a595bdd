// kestrava-doctor: says what keeps the Kestrava programs from working here, and the fix.
#include "tools/doctor/DoctorRun.h"

int main(int argc, char** argv) {
    return kestrava::doctor::DoctorMain(argc, argv);
}
