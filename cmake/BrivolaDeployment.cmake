# The service's own values. None is built in: each defaults to empty, and an
# empty value switches its feature off.
set(BRIVOLA_LINK_HOST "" CACHE STRING "Host name of the service's short links")
set(BRIVOLA_WEB_MAP_HOST "" CACHE STRING "Host of the public web-map service used for shared locations")
set(BRIVOLA_AUTO_UPDATE_URL "" CACHE STRING
    "https base address of the self-update feed (serves version.json), without a trailing slash")
set(BRIVOLA_REPORT_SERVER_URL "" CACHE STRING
    "https base address of the collector of uploaded logs and crash dumps, without a trailing slash")
set(BRIVOLA_WEB_SITE_URL "" CACHE STRING "https address of the service's public web site")

set(BRIVOLA_DEPLOYMENT_HEADER_DIR "${PROJECT_BINARY_DIR}/generated/deployment")
configure_file("${PROJECT_SOURCE_DIR}/config/deployment_defaults.h.in"
               "${BRIVOLA_DEPLOYMENT_HEADER_DIR}/deployment_defaults.h" @ONLY)
