#pragma once

#include <QtGlobal>

// Scalar aliases used across the program and in queued signals.
using tint8 = qint8;
using tuint8 = quint8;
using tint16 = qint16;
using tuint16 = quint16;
using tint32 = qint32;
using tuint32 = quint32;
using tint64 = qint64;
using tuint64 = quint64;
using tfloat32 = float;
using tfloat64 = double;
using ttime = qint32;     // seconds
using ttime_ms = qint64;  // milliseconds
using tbyte = quint8;
using treqid = qint64;
using tmsgid = qint64;
using taudioid = quint64;
using tsubscriptionid = quint64;
