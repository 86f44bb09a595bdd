#include "configurator/shell/ConfiguratorInstance.h"

#include <QElapsedTimer>
#include <QThread>

#include "platform/Messenger.h"
#include "platform/WindowActivation.h"
#include "platform/base/DebugOut.h"
#include "protocol/ProgramMessages.h"

namespace kestrava {

TitleClaim ClaimConfiguratorTitle(Endpoint& endpoint, int limitMs) {
    const QString title = QString::fromLatin1(kConfiguratorTitle);
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (endpoint.Open(title)) return TitleClaim::Claimed;
        // The running one shows its window with the focus the user gave this start.
        HandOverActivationToken();
        if (Post(title, kWmShowConfigurator, 0, 0)) return TitleClaim::HandedOver;
        // Neither: the holder is ending, or no endpoint can be made at all.
        if (clock.elapsed() >= limitMs) break;
        QThread::msleep(50);
    }
    if (FindEndpoint(title)) {
        DebugOut("configurator: another one holds \"Kestrava\" and does not answer\n");
        return TitleClaim::HandedOver;
    }
    DebugOut("main window: mailbox \"Kestrava\" not opened\n");
    return TitleClaim::Unavailable;
}

}  // namespace kestrava
