/*
 * Plays the provider's side of a sign-in inside the test process, so a test can steer the answers
 * and read back what the browser sent. install() binds two routes to the object: the browser loads
 * the form from one and posts it to the other. The hidden state field alone links the two steps,
 * as the login step looks up no earlier visit. Both steps append to lists that a test reads after
 * the flow and empties with clear().
 */
#pragma once

// An OAuth 2.0 identity provider on the HTTPS test server: GET /authorize
// checks the code grant's parameters, keeps the state and any cookie, sets
// a session cookie and returns a login form; POST /login redirects to the
// client's address with a fresh code and that state. Modes answer with an
// error, a wrong state or an empty code instead.

#include "tests/support/httpserver.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace oauthtest {

class TestIdentityProvider {
public:
    enum Mode { Grant, Deny, WrongState, EmptyCode };

    // What GET /authorize saw.
    struct Visit {
        QString state;
        QByteArray cookie;
        bool accepted = false;
    };

    TestIdentityProvider(const QString& clientId, const QString& scope, const QString& redirectUri)
        : clientId_(clientId), scope_(scope), redirectUri_(redirectUri)
    {
    }

    void install(testsupport::HttpServer& server)
    {
        // The address is copied once, here. Before install() authorizeUrl() returns just the path.
        // The routes below capture this object, so it has to live as long as the server may call
        // them.
        base_ = server.baseUrl();
        server.route(QStringLiteral("/authorize"), [this](const testsupport::HttpRequest& request) {
            return authorize(request);
        });
        server.route(QStringLiteral("/login"),
                     [this](const testsupport::HttpRequest& request) { return login(request); });
    }

    QString authorizeUrl() const { return base_ + QStringLiteral("/authorize"); }
    void setMode(Mode mode) { mode_ = mode; }
    // Gets every code issued, before the redirect leaves.
    void setCodeHandler(std::function<void(const QString&)> handler)
    {
        onCode_ = std::move(handler);
    }
    QList<Visit> visits() const { return visits_; }
    // The Cookie header of each POST /login.
    QList<QByteArray> loginCookies() const { return loginCookies_; }
    QStringList issuedCodes() const { return codes_; }
    // Makes the object ready for another flow, back in Grant mode. The code handler and the routes
    // stay, and the session cookie's number starts from 1 again.
    void clear()
    {
        visits_.clear();
        loginCookies_.clear();
        codes_.clear();
        mode_ = Grant;
    }

private:
    testsupport::HttpResponse authorize(const testsupport::HttpRequest& request)
    {
        Visit visit;
        visit.state = request.queryValue(QStringLiteral("state"));
        visit.cookie = request.headers.value("cookie");
        // All the parameters have to match exactly, and an empty state is refused too. The visit
        // is stored before the answer, so a test can also inspect one that got the 400.
        visit.accepted = request.method == "GET" &&
                         request.queryValue(QStringLiteral("response_type")) == "code" &&
                         request.queryValue(QStringLiteral("client_id")) == clientId_ &&
                         request.queryValue(QStringLiteral("redirect_uri")) == redirectUri_ &&
                         request.queryValue(QStringLiteral("scope")) == scope_ &&
                         !visit.state.isEmpty();
        visits_.append(visit);
        if (!visit.accepted)
            return testsupport::HttpResponse::error(400);
        testsupport::HttpResponse page;
        page.contentType = "text/html; charset=utf-8";
        // The number is the count of visits so far, refused ones included: after one refused visit
        // the next form comes with idp_session=2.
        page.headers.append(
            {"Set-Cookie", "idp_session=" + QByteArray::number(visits_.size()) + "; Path=/"});
        // The state comes from the request and goes into a quoted attribute, so it is escaped: a"b
        // becomes a&quot;b. The browser turns it back when it posts the form, and login() sees the
        // original value.
        page.body =
            "<!DOCTYPE html><html><body><h1>Test identity provider</h1>"
            "<form id=\"login\" method=\"post\" action=\"/login\">"
            "<input type=\"hidden\" name=\"state\" value=\"" +
            visit.state.toHtmlEscaped().toUtf8() +
            "\"><input name=\"user\" value=\"ann\">"
            "<button id=\"submit\" type=\"submit\">Sign in</button></form></body></html>";
        return page;
    }

    testsupport::HttpResponse login(const testsupport::HttpRequest& request)
    {
        // The cookie is recorded but not checked, so a login without one is answered in the same
        // way. Whether it came back is for the test to judge.
        loginCookies_.append(request.headers.value("cookie"));
        const QUrlQuery form(QString::fromUtf8(request.body));
        QString state = form.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QUrlQuery answer;
        // Deny and EmptyCode do not call issue(), so they leave the list of codes and the handler
        // untouched.
        switch (mode_) {
            case Deny:
                answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
                answer.addQueryItem(QStringLiteral("error_subcode"), QStringLiteral("cancel"));
                break;
            case EmptyCode:
                // The parameter is present but has no value, which a client has to tell apart from
                // a missing one.
                answer.addQueryItem(QStringLiteral("code"), QString());
                break;
            case WrongState:
                // A real code goes out with a state that is off by one letter, "abc" becoming
                // "abcx", so the state is all that a client can object to.
                state += QStringLiteral("x");
                answer.addQueryItem(QStringLiteral("code"), issue());
                break;
            case Grant:
                answer.addQueryItem(QStringLiteral("code"), issue());
                break;
        }
        // Added in every mode, errors included, so the client can match a refusal to its request
        // too.
        answer.addQueryItem(QStringLiteral("state"), state);
        QUrl target(redirectUri_);
        // Replaces any query that the client's address already had.
        target.setQuery(answer);
        testsupport::HttpResponse redirect;
        // After a POST, browsers follow a 302 with a GET, so the code and the state reach the
        // client in the address.
        redirect.status = 302;
        redirect.contentType = "text/plain";
        redirect.headers.append({"Location", target.toEncoded()});
        return redirect;
    }

    QString issue()
    {
        const QString code =
            QStringLiteral("idp-code-%1").arg(QRandomGenerator::global()->generate());
        // The code is listed before the handler runs, so a handler that reads issuedCodes()
        // already finds it there.
        codes_.append(code);
        if (onCode_)
            onCode_(code);
        return code;
    }

    const QString clientId_;
    const QString scope_;
    const QString redirectUri_;
    QString base_;
    // Read in login() alone: the form looks the same in every mode, and a change made while it is
    // open still decides the answer.
    Mode mode_ = Grant;
    std::function<void(const QString&)> onCode_;
    QList<Visit> visits_;
    QList<QByteArray> loginCookies_;
    QStringList codes_;
};

}  // namespace oauthtest
