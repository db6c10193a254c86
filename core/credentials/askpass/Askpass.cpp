#include "core/credentials/askpass/Askpass.h"

#include "core/credentials/client/AskpassReply.h"
#include "core/credentials/hardening/WipedSecret.h"
#include "core/credentials/store/OstrelSecrets.h"

#include <QByteArray>
#include <QString>

namespace {

// Without a channel, the one-shot item, which is consumed before it is answered: a
// second prompt of the same ssh run finds nothing.
std::optional<SecretBuffer> takeOneShot(std::string_view request) {
    std::optional<QString> secret =
        OstrelSecrets::takeOneShot(QString::fromUtf8(request.data(), std::ssize(request)));
    if (!secret)
        return std::nullopt;
    QByteArray bytes = secret->toUtf8();
    wipe(*secret);
    SecretBuffer buffer;
    const bool held = buffer.append({bytes.constData(), static_cast<std::size_t>(bytes.size())});
    wipe(bytes);
    if (!held)
        return std::nullopt;
    return buffer;
}

} // namespace

int answerAskpass() {
    return answerAskpassRequest(takeOneShot);
}
