/*
 * Carries out clicks on rich-text links. App links are parsed and opened without a context, while
 * mentions and bot commands act in the context found at the moment of the click and do nothing
 * when there is none.
 */
#include "base/textlinkactions.h"

#include "base/api/apiwrapper.h"
#include "base/appmanager/applink.h"
#include "base/context/context.h"
#include "base/context/contextcontroller.h"
#include "tl/schema/root/messagemedia.h"

namespace crv::base {

ContextTextLinkActions::ContextTextLinkActions(std::function<Context*()> current)
    : current_(std::move(current))
{
}

Context* ContextTextLinkActions::current() const
{
    return current_ ? current_() : Context::current();
}

bool ContextTextLinkActions::openAppLink(const QString& url)
{
    AppLink link(url);
    // A url that is no app link gets a second try as a web link; false means neither reading
    // worked.
    if (link.isEmpty())
        link = AppLink::fromWebLink(url);
    if (link.isEmpty())
        return false;
    AppLink::open(link);
    return true;
}

void ContextTextLinkActions::resolveMention(const QString& name)
{
    if (Context* context = current())
        context->apiWrapper()->resolveAlias(name);
}

void ContextTextLinkActions::sendBotCommand(const QString& text)
{
    Context* context = current();
    if (!context || context->currentPeer().isEmpty())
        return;
    context->controller()->sendMessage(context->currentPeer(), text,
                                       QSharedPointer<tl::TL_messageMediaEmpty>::create(), nullptr);
}

void installTextLinkActions()
{
    // Static because its address is registered and must outlive this call.
    static ContextTextLinkActions actions;
    setTextLinkActions(&actions);
}

}  // namespace crv::base
