/*
 * Keeps one process-wide pointer that a later registration replaces; nothing here deletes the
 * object it points to.
 */
#include "base/history/historyitemservices.h"

namespace crv::base {

namespace {

HistoryItemServices* registered = nullptr;

}  // namespace

void HistoryItemServices::registerImplementation(HistoryItemServices* services)
{
    registered = services;
}

HistoryItemServices* HistoryItemServices::instance()
{
    return registered;
}

}  // namespace crv::base
