# The service's own values. None is built in: each defaults to empty, and an
# empty value switches its feature off.
set(BRIVOLA_LINK_HOST "" CACHE STRING "Host name of the service's short links")
set(BRIVOLA_WEB_MAP_HOST "" CACHE STRING "Host of the public web-map service used for shared locations")
set(BRIVOLA_MICROBLOG_HOST "" CACHE STRING "Host of the microblogging service for hashtag and mention links")
set(BRIVOLA_PHOTO_SHARING_HOST "" CACHE STRING "Host of the photo-sharing service for hashtag and mention links")
set(BRIVOLA_AUTO_UPDATE_URL "" CACHE STRING
    "https base address of the self-update feed (serves version.json), without a trailing slash")
set(BRIVOLA_REPORT_SERVER_URL "" CACHE STRING
    "https base address of the collector of uploaded logs and crash dumps, without a trailing slash")
set(BRIVOLA_WEB_SITE_URL "" CACHE STRING "https address of the service's public web site")
set(BRIVOLA_WEB_CALENDAR_URL "" CACHE STRING "https base of the web calendar's event page, no trailing /")
set(BRIVOLA_CHANGELOG_URL "" CACHE STRING
    "https base of the host publishing the change log (/desktop/Brivola/changelog), without a trailing slash")
set(BRIVOLA_TERMS_URL "" CACHE STRING "https address of the terms-of-use page")

set(BRIVOLA_API_HOST "" CACHE STRING
    "The service's API host name: looked up by the backend resolver, host of the endpoint-list download")
set(BRIVOLA_DEFAULT_SERVER_ADDRESS "" CACHE STRING
    "IPv4 address of the default server (plain TCP on ports 8085 and 995), used when the API host cannot be resolved")
set(BRIVOLA_WEB_ARCHIVE_URL "" CACHE STRING
    "Base address of the public web archive that may hold a copy of the endpoint list (plain http, without a trailing slash)")
set(BRIVOLA_WEB_ARCHIVE_SNAPSHOT_URL "" CACHE STRING
    "https address of that archive's snapshot service")
set(BRIVOLA_RECAPTCHA_SITE_KEY "" CACHE STRING "reCAPTCHA site key of the sign-up page")
set(BRIVOLA_RECAPTCHA_HOST "" CACHE STRING
    "https base address of the host serving the reCAPTCHA script (/recaptcha/api.js), without a trailing slash")
set(BRIVOLA_RSA_MODULUS "" CACHE STRING
    "Modulus of the server's RSA public key in hexadecimal (514 digits: a leading zero byte and 2048 bits); the exponent is 010001")
set(BRIVOLA_RSA_FINGERPRINT "" CACHE STRING
    "Fingerprint of that key as the server offers it: 16 lower-case hexadecimal digits")
set(BRIVOLA_OAUTH_PROVIDER "" CACHE STRING
    "OAuth sign-in provider of this build: azure, ravelsko or empty for none")
set(BRIVOLA_OAUTH_AZURE_TENANT "" CACHE STRING "Directory tenant id of the Azure OAuth provider")
set(BRIVOLA_OAUTH_AZURE_CLIENT_ID "" CACHE STRING "Application (client) id registered with the Azure OAuth provider")
set(BRIVOLA_OAUTH_RAVELSKO_SERVER_URL "" CACHE STRING
    "https base address of the ravelsko OpenID Connect server, without a trailing slash")
set(BRIVOLA_OAUTH_RAVELSKO_REALM "" CACHE STRING "Realm of the ravelsko OpenID Connect server")
set(BRIVOLA_OAUTH_RAVELSKO_CLIENT_ID "" CACHE STRING "Client id registered with the ravelsko OpenID Connect server")

set(BRIVOLA_DEPLOYMENT_HEADER_DIR "${PROJECT_BINARY_DIR}/generated/deployment")
configure_file("${PROJECT_SOURCE_DIR}/config/deployment_defaults.h.in"
               "${BRIVOLA_DEPLOYMENT_HEADER_DIR}/deployment_defaults.h" @ONLY)
