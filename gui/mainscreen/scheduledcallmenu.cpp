/*
 * Builds the row menu of a scheduled call and pops up the actions of a meeting. The menu handlers
 * keep a guarded context pointer and a copy of the key instead of the call, and look the call up
 * again at each step. A call that vanishes while the menu or the question is open therefore leads
 * to no action.
 */
#include "gui/mainscreen/scheduledcallmenu.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/scheduledevent.h"
#include "calls/callscontroller.h"
#include "gui/callmeetingdialogs/meetingactionsmenu.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/messagebox.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>

namespace crv::gui {
namespace {

constexpr int kMenuWidth = 150;

// The menu's texts have a translation context of their own.
struct MenuTexts {
    // Gives the free functions below a static tr(). The string is the key under which translations
    // are found, so changing it loses them.
    Q_DECLARE_TR_FUNCTIONS(crv::gui::ScheduledCallMenu)
};

}  // namespace

base::ScheduledCall* findScheduledCall(base::Context* context, const base::ScheduledCallKey& key)
{
    // Null travels down the chain: no context, no model, an unknown key or an event that is no
    // call all end in null.
    base::RVModel* model = context ? context->model() : nullptr;
    base::ScheduledEvent* event = model ? model->scheduledCall(key) : nullptr;
    return event ? event->toScheduledCall() : nullptr;
}

ContextMenu* makeScheduledCallMenu(QObject* owner, base::Context* context,
                                   const base::ScheduledCallKey& key, bool request)
{
    auto* menu = new ContextMenu(scaled(kMenuWidth, gui::style.scale), Color(Qt::white),
                                 Color(Qt::black), gui::style.fontRegular14, true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ContextMenuAction* item = menu->addAction(
        request ? MenuTexts::tr("Decline") : MenuTexts::tr("Cancel"),
        gui::style.pixmapCopy(icons::kSvgMeetingActionCancel), Color(252, 82, 29, 255));
    // The guarded pointer turns null when the context is deleted, and the lookup in the handler
    // then gives null as well.
    const QPointer<base::Context> bound(context);
    QObject::connect(item, &QAction::toggled, owner, [owner, bound, key, request] {
        base::ScheduledCall* call = findScheduledCall(bound, key);
        calls::CallsController* controller = calls::CallsController::of(bound);
        if (!call || !controller)
            return;
        if (request) {
            controller->decline(call);
            return;
        }
        // The title goes in after translation, so every translation has to keep the %0 mark.
        auto* box = new MessageBox(MenuTexts::tr("Are you sure want to cancel call \"%0\"?")
                                       .replace("%0", withoutTextCommands(call->copyTitle())),
                                   1, 0);
        // The call found above is deliberately not captured, as it may be gone by the time the
        // user answers. With owner as the receiver, an answer after its deletion does nothing.
        QObject::connect(box, &MessageBox::confirmed, owner, [bound, key] {
            calls::CallsController* calls = calls::CallsController::of(bound);
            if (base::ScheduledCall* confirmed = findScheduledCall(bound, key); confirmed && calls)
                calls->cancel(confirmed);
        });
        UiFacade::instance()->showDialog(box, true, false);
    });
    return menu;
}

void showMeetingActions(base::ScheduledEvent* meeting, QObject* parent)
{
    auto* menu = new MeetingActionsMenu(meeting, parent);
    // Whether there are entries is known only once the menu is built, so an empty one is created
    // first and then freed from the event loop.
    if (menu->isEmpty())
        menu->deleteLater();
    else
        menu->popup(QCursor::pos());
}

}  // namespace crv::gui
