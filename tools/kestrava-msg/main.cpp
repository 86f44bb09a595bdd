// kestrava-msg: lets scripts and tests post messages to our windows and stand in for one.
//   kestrava-msg post TITLE MSG WPARAM LPARAM   exit 0 posted, 1 no endpoint with TITLE, 3 not posted
//   kestrava-msg listen TITLE                   prints "MSG WPARAM LPARAM" per message until ended
// Bad usage exits with 2.

#include "platform/EndSignals.h"
#include "platform/Messenger.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

const char kUsage[] =
    "usage: kestrava-msg post TITLE MSG WPARAM LPARAM\n"
    "       kestrava-msg listen TITLE\n"
    "Numbers are decimal or 0x-prefixed hexadecimal; WPARAM and LPARAM may be negative.\n"
    "post exits with 1 when no window has TITLE.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A 64-bit pattern from "-N", "N" or "0xN"; nothing for anything else or an overflow.
std::optional<uint64_t> ParseNumber(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    int base = 10;
    // Looked for after the sign, so "-0x10" is accepted. At the end of the text compare sees an
    // empty piece and does not throw.
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    // Refuses "", "-" and "0x", which have no digits left to read.
    if (at == text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0) return std::nullopt;
        // Tested before multiplying, since unsigned arithmetic would wrap silently. In base 10
        // with the last digit 5 the limit is 1844674407370955161, so 18446744073709551615 passes;
        // with a last digit 6 the limit is one lower and 18446744073709551616 is refused.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (negative) {
        // The magnitude may reach 2^63, the lowest value an int64_t holds; anything larger would
        // turn into a positive number.
        if (value > (uint64_t{1} << 63)) return std::nullopt;
        // Two's complement negation: 1 becomes 0xFFFFFFFFFFFFFFFF, and 0 wraps back to 0.
        value = ~value + 1;
    }
    return value;
}

int PostCommand(char** argv) {
    QString title = QString::fromLocal8Bit(argv[2]);
    auto message = ParseNumber(argv[3]);
    auto wParam = ParseNumber(argv[4]);
    auto lParam = ParseNumber(argv[5]);
    // A larger MSG would lose its upper bits in the cast below. This also refuses a negative MSG,
    // as -1 arrives here as 2^64 - 1.
    if (!message || !wParam || !lParam || *message > UINT32_MAX) return Usage();
    if (kestrava::Post(title, static_cast<uint32_t>(*message), *wParam, static_cast<int64_t>(*lParam)))
        return 0;
    // Looked up only after a failed post, to tell a missing window (1) from a message that did not
    // go through (3).
    if (!kestrava::FindEndpoint(title)) {
        std::fprintf(stderr, "kestrava-msg: no window titled \"%s\"\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "kestrava-msg: message to \"%s\" not posted\n", argv[2]);
    return 3;
}

int ListenCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The endpoint is removed on the way out.
    kestrava::EndSignals endSignals;
    // The signal object is declared before the endpoint and so outlives it: locals are destroyed
    // in reverse order. Quitting makes exec return, which lets the endpoint's destructor run.
    QObject::connect(&endSignals, &kestrava::EndSignals::ended, &app, &QCoreApplication::quit);
    kestrava::Endpoint endpoint;
    if (!endpoint.Open(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "kestrava-msg: cannot hold the title \"%s\"\n", argv[2]);
        return 1;
    }
    QObject::connect(&endpoint, &kestrava::Endpoint::messageReceived,
                     [](quint32 message, quint64 wParam, qint64 lParam) {
                         std::printf("%u %llu %lld\n", message, static_cast<unsigned long long>(wParam),
                                     static_cast<long long>(lParam));
                         // Into a pipe stdout is block-buffered, so without the flush a reading
                         // script would not see a message when it comes.
                         std::fflush(stdout);
                     });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The exact counts include the program name and are what makes argv[2] to argv[5] valid in the
    // commands.
    if (argc == 6 && std::strcmp(argv[1], "post") == 0) return PostCommand(argv);
    if (argc == 3 && std::strcmp(argv[1], "listen") == 0) return ListenCommand(argc, argv);
    return Usage();
}
