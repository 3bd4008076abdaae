#pragma once

#include <QPointer>
#include <QString>

namespace crv::base {
class Context;
class RVPeerData;
}  // namespace crv::base

namespace crv::gui {

class Dialog;

// Once the history of a chat just joined exists: opens the chat on the chats
// page, asks for the running conference calls and shows the pre-join view of
// the chat's call. The dialog, while it lives, closes after the answer; a
// failed answer shows `failedText`.
void openJoinedChatCall(base::Context* context, base::RVPeerData* chat, QPointer<Dialog> dialog,
                        const QString& failedText);

}  // namespace crv::gui
