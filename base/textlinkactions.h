#pragma once

#include "gui/text/textlink.h"

#include <functional>

namespace crv::base {

class Context;

// Link clicks in the current context: the service's own links go to the
// app-link dispatcher, mentions are resolved and bot commands sent to the
// open conversation.
class ContextTextLinkActions : public TextLinkActions {
public:
    // `current` finds the context clicks act in; Context::current by default.
    explicit ContextTextLinkActions(std::function<Context*()> current = nullptr);

    bool openAppLink(const QString& url) override;
    void resolveMention(const QString& name) override;
    void sendBotCommand(const QString& text) override;

private:
    Context* current() const;

    std::function<Context*()> current_;
};

// Registers one process-wide instance with the rich text.
void installTextLinkActions();

}  // namespace crv::base
