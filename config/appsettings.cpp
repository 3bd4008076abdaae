/*
 * Holds the one preferences record of the process, which callers change in place or replace whole.
 */
#include "config/appsettings.h"

#include "app/platform/environment.h"

namespace crv::config {
namespace {

AppSettings& storedSettings()
{
    static AppSettings settings;
    return settings;
}

}  // namespace

void AppSettings::setLanguage(QLocale::Language language)
{
    if (language == language_)
        return;
    // Stored before the notice, so code that reads language() while handling it gets the new
    // value.
    language_ = language;
    if (platform::IPlatformEnvironment* env = platform::environment())
        env->notifyLanguageChanged();
}

QList<QLocale::Language> supportedLanguages()
{
    return {QLocale::English, QLocale::Arabic};
}

AppSettings& appSettings()
{
    return storedSettings();
}

void setAppSettings(const AppSettings& settings)
{
    storedSettings() = settings;
}

}  // namespace crv::config
