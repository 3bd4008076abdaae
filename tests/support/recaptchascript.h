/*
 * Serves a generated script and counted tokens to a page under test, and lets the test steer and
 * observe both. The test's calls and the route handlers meet in one mutex-guarded state block,
 * which the handlers co-own. The site key and the current mode are written into the script text on
 * each request, so the page works from the copy it loaded. When the page's check passes, the
 * script fetches a token, and the test's handler receives that token before the response is
 * returned to the page.
 */
#pragma once

// A stand-in for the reCAPTCHA service on a test HTTPS server: the script at
// "/recaptcha/api.js" provides grecaptcha.render/execute/reset and one-time
// tokens come from "/recaptcha/token". render checks the site key, the three
// callback names, size "invisible" and badge "inline", adds a badge link that
// opens in a new tab and the script then calls its onload function. execute
// passes at once (Pass), shows a challenge that passes on a real click
// (Challenge), or calls the error (Error) or expired (Expire) callback. The
// page variable `recaptchaTest` holds the mode and the calls made:
//
//     testsupport::RecaptchaScript script(siteKey);
//     script.install(server);
//     script.setTokenHandler([&](const QString& token) { signIn.addRecaptchaToken(token); });

#include "tests/support/httpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>
#include <memory>

namespace testsupport {

// Holds nothing but a shared pointer to its state, so a copy of the object steers the same mode,
// token list and handler.
class RecaptchaScript {
public:
    enum Mode { Pass, Challenge, Error, Expire };

    explicit RecaptchaScript(const QString& siteKey) : state_(std::make_shared<State>())
    {
        // Set here, before a route can read it, and not changed afterwards, which is why the
        // script route reads it without the lock.
        state_->siteKey = siteKey;
    }

    // Routes the script, the tokens and the badge's page on `server`.
    void install(HttpServer& server)
    {
        // The lambdas capture this pointer rather than the object, so a request that arrives after
        // the object is destroyed still finds its state.
        std::shared_ptr<State> state = state_;
        server.route(QStringLiteral("/recaptcha/api.js"), [state](const HttpRequest&) {
            HttpResponse response;
            response.contentType = "text/javascript";
            // The mode is looked up per request, so setMode works before or after install, but a
            // page that has already loaded the script keeps its old mode until it loads the script
            // again.
            response.body = script(state->siteKey, modeName(state->currentMode()));
            return response;
        });
        server.route(QStringLiteral("/recaptcha/token"), [state](const HttpRequest&) {
            const QString token = state->issue();
            HttpResponse response;
            response.contentType = "text/plain";
            response.body = token.toUtf8();
            return response;
        });
        server.route(QStringLiteral("/recaptcha/privacy"), [](const HttpRequest&) {
            HttpResponse response;
            response.contentType = "text/html";
            response.body = "<html><body>Privacy</body></html>";
            return response;
        });
    }

    // The mode of the pages that load the script from now on.
    void setMode(Mode mode)
    {
        QMutexLocker lock(&state_->mutex);
        state_->mode = mode;
    }
    // Also gets every token issued, when it is issued.
    void setTokenHandler(std::function<void(const QString&)> handler)
    {
        // One handler is kept: a new one replaces the old, and an empty one turns the notification
        // off. Tokens issued earlier are not replayed to it.
        QMutexLocker lock(&state_->mutex);
        state_->onToken = std::move(handler);
    }
    // A copy in order of issue. It also lists tokens the page dropped because reset ran while the
    // fetch was under way.
    QStringList issuedTokens() const
    {
        QMutexLocker lock(&state_->mutex);
        return state_->tokens;
    }

    // The script's execute function compares against these exact strings, so both must change
    // together. "pass" has no branch of its own there: it is the final else.
    static QString modeName(Mode mode)
    {
        switch (mode) {
            case Pass:
                return QStringLiteral("pass");
            case Challenge:
                return QStringLiteral("challenge");
            case Error:
                return QStringLiteral("error");
            case Expire:
                return QStringLiteral("expire");
        }
        return QString();
    }

private:
    struct State {
        // Mutable so that the const currentMode can lock it.
        mutable QMutex mutex;
        QString siteKey;
        Mode mode = Pass;
        QStringList tokens;
        std::function<void(const QString&)> onToken;

        Mode currentMode() const
        {
            QMutexLocker lock(&mutex);
            return mode;
        }
        // Numbering and appending happen under one lock, so two simultaneous requests cannot get
        // the same number.
        QString issue()
        {
            std::function<void(const QString&)> handler;
            QString token;
            {
                QMutexLocker lock(&mutex);
                // The count before appending gives the number, and the random part is padded to 16
                // hex digits: with two tokens already issued and a random value of 255, the result
                // is "rc-3-00000000000000ff".
                token =
                    QStringLiteral("rc-%1-%2")
                        .arg(tokens.size() + 1)
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
                tokens.append(token);
                handler = onToken;
            }
            // Called from the copy after the lock is released, because the mutex is not recursive:
            // a handler that calls issuedTokens or setMode would otherwise deadlock.
            if (handler)
                handler(token);
            return token;
        }
    };

    static QByteArray quoted(const QString& text)
    {
        // A JSON string is a JavaScript string literal.
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        // Cuts off the array's brackets: the text a"b becomes ["a\"b"], and what remains is "a\"b"
        // with its quotes and escapes.
        return array.mid(1, array.size() - 2);
    }

    static QByteArray script(const QString& siteKey, const QString& mode)
    {
        // The script reads document.currentScript at the top because it is set only while the
        // script first runs. The running flag makes a second execute do nothing but be recorded,
        // and a reset clears it, so a token that arrives later is discarded. The challenge checks
        // isTrusted, so a click dispatched by page code does not pass. The onload function is
        // called last, once grecaptcha exists, so it may call render at once.
        QByteArray text = R"JS((function () {
    "use strict";
    var siteKey = @SITEKEY@;
    var callbacks = {
        "callback": "onChallengeDone",
        "expired-callback": "onChallengeExpired",
        "error-callback": "onChallengeError"
    };
    var source = new URL(document.currentScript.src);
    var state = window.recaptchaTest = {
        mode: @MODE@, calls: [], rendered: null, running: false, challenge: null
    };
    function call(name, argument) {
        var callback = window[state.rendered.parameters[name]];
        if (typeof callback === "function")
            callback(argument);
    }
    function removeChallenge() {
        if (state.challenge) {
            state.challenge.remove();
            state.challenge = null;
        }
    }
    function issue() {
        fetch(source.origin + "/recaptcha/token", {cache: "no-store"})
            .then(function (response) {
                if (!response.ok)
                    throw new Error("no token");
                return response.text();
            })
            .then(function (token) {
                if (!state.running)
                    return;
                state.running = false;
                removeChallenge();
                call("callback", token);
            })
            .catch(function () {
                state.running = false;
                call("error-callback");
            });
    }
    function showChallenge() {
        var button = document.createElement("button");
        button.id = "recaptcha-challenge";
        button.textContent = "Select to pass the check";
        button.style.cssText = "position: fixed; left: 10px; top: 10px; width: 200px; " +
            "height: 60px; z-index: 10";
        button.addEventListener("click", function (event) {
            event.stopPropagation();
            if (event.isTrusted)
                issue();
        });
        document.body.appendChild(button);
        state.challenge = button;
    }
    window.grecaptcha = {
        render: function (container, parameters) {
            state.calls.push("render");
            if (state.rendered)
                throw new Error("rendered twice");
            if (!parameters || parameters.sitekey !== siteKey)
                throw new Error("wrong site key");
            for (var name in callbacks) {
                if (parameters[name] !== callbacks[name])
                    throw new Error("wrong " + name);
            }
            if (parameters.size !== "invisible" || parameters.badge !== "inline")
                throw new Error("wrong size or badge");
            var element = typeof container === "string" ?
                document.getElementById(container) : container;
            if (!element)
                throw new Error("no container");
            var badge = document.createElement("a");
            badge.id = "recaptcha-badge";
            badge.href = source.origin + "/recaptcha/privacy";
            badge.target = "_blank";
            badge.textContent = "Privacy - Terms";
            badge.style.cssText = "display: inline-block; padding: 12px; " +
                "border: 1px solid #888; font: 14px sans-serif";
            element.appendChild(badge);
            state.rendered = {element: element, parameters: parameters};
            return 0;
        },
        execute: function () {
            state.calls.push("execute");
            if (!state.rendered || state.running)
                return;
            state.running = true;
            if (state.mode === "error") {
                state.running = false;
                call("error-callback");
            } else if (state.mode === "expire") {
                state.running = false;
                call("expired-callback");
            } else if (state.mode === "challenge") {
                showChallenge();
            } else {
                issue();
            }
        },
        reset: function () {
            state.calls.push("reset");
            state.running = false;
            removeChallenge();
        }
    };
    var onload = source.searchParams.get("onload");
    if (onload && typeof window[onload] === "function")
        window[onload]();
})();
)JS";
        // The placeholders stand without quotes in the script, since quoted supplies them.
        text.replace("@SITEKEY@", quoted(siteKey));
        text.replace("@MODE@", quoted(mode));
        return text;
    }

    std::shared_ptr<State> state_;
};

}  // namespace testsupport
