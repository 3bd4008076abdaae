#pragma once

// What the composer tests share: the signed-in view in the foreground, a
// composer bound to a history at the bottom of the view, and the requests
// the server saw read back.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/model/tltext.h"
#include "gui/chatview/messageinput.h"
#include "gui/lists/modelusers.h"
#include "mmedia/audiorecorder.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/testsupport.h"

namespace composertest {

using chatviewtest::kWait;

inline bool bringToFront(chatviewtest::Rig& rig)
{
    rig.window()->showNormal();
    rig.window()->activateWindow();
    return QTest::qWaitFor([] { return crv::AppServices::instance()->isInForeground(); }, kWait);
}

// Signs in, as the program starts, with the main window shown and active.
inline bool startInForeground(chatviewtest::Rig& rig, QString* reason)
{
    crv::registerContextModels();
    if (!rig.startAll(reason))
        return false;
    rig.window()->resize(1000, 700);
    return bringToFront(rig);
}

// After the composers are gone.
inline void stop(chatviewtest::Rig& rig)
{
    crv::mmedia::AudioRecorder::deleteInstance();
    rig.stopAll();
    crv::unregisterContextModels();
}

// A composer bound to the history, shown across the view's lower part.
inline crv::gui::MessageInput* composerFor(chatviewtest::Rig& rig, crv::base::History* history)
{
    auto* input = new crv::gui::MessageInput(rig.view());
    input->setGeometry(0, rig.view()->height() - 120, rig.view()->width(), 60);
    input->setHistory(history);
    input->show();
    input->raise();
    input->adjustLayout();
    return input;
}

// The request a server record carries, read back by the generated reader.
template <typename Request>
QSharedPointer<Request> requestOf(const testserver::ClientItem& item)
{
    tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

// The text of a plain input draft the server saw; "<none>" for another kind.
inline QString draftText(const QByteArray& bytes)
{
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    const auto draft = tl::messages::TLInputMessageDraft::create(in);
    auto* plain = draft ? draft->asInputMessageDraft() : nullptr;
    auto* rich = plain ? dynamic_cast<tl::messages::TL_richText*>(plain->text.data()) : nullptr;
    return rich ? crv::base::fromTLstring(rich->text) : QStringLiteral("<none>");
}

}  // namespace composertest
