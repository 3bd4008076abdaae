#pragma once

// The road numbers of fuzz_decoders past the protocol decoders (0-8, in
// fuzz_decoders.cpp). The first input byte picks the road; the numbers never
// change, new roads are appended.
//
//   9  the frame reader: net::PacketReader over the bytes, offered in pieces
//      of 1 + (first byte) bytes
//  10  an encrypted packet: ConnectionImpl::receiveEncrypted under a fixed
//      key; mode byte odd: the packet as it arrives, even: the plain text
//      from the salt on, sealed here as the server seals it
//  11  the message walker: ConnectionImpl::preProcessMsg; the sequence
//      number word, then the body
//  12  the key exchange: AuthImpl::handleMsg at a stage with fixed nonces;
//      stage byte 0 the answer to reqPq, 2 the DH answer (the packets as they
//      arrive), 1 the plain server DH inner data, sealed and wrapped here
//  13  the endpoint list: gzip::uncompress under its cap, the list's decoder
//      and config::DcEndpoints; mode byte odd: the body as served, even: the
//      plain list, compressed here
//  14  a DNS-over-HTTPS answer: BackendIpResolver::parseDnsJson
//  15  the web archive's answer: DcEndpointsManager::parseArchiveTimestamp
//  16  the settings files: mode byte 0 "settings", 1 "settings1" as read
//      from disk (readFrom); 2 and 3 their fields alone (readFields)
//  17  the media cache index: readDataCacheIndex
//  18  the EXIF reader and the geo point of a photo: mode byte even a JPEG
//      file (loadFromJpeg), odd the EXIF block alone (read); then
//      exifGeoPoint
//  19  the app-link parser: mode byte even AppLink(text), odd
//      AppLink::fromWebLink(text); the text is UTF-8
//  20  the single-instance channel's frame reader: readInstanceFrames over
//      the bytes as they arrive, in pieces of 1 + (first byte) bytes
//  21  the update feed's "version.json": UpdateInfo::fromJson, then
//      feedFilesInside under fixed install and download folders
//  22  a business user's extended profile: RVBusinessExtendedProfile::fromJson
//      on the UTF-8 text
//  23  an unsolicited server message as the application manager reads it:
//      decodeGlobalMessage (RVAppManager::handlerGlobal's reader); mode byte
//      odd: account updates are taken, even: dropped; then the words

#include <cstddef>
#include <cstdint>

namespace fuzzroads {

enum ReaderRoad : int {
    kFrameReader = 9,
    kEncryptedPacket = 10,
    kMessageWalker = 11,
    kKeyExchange = 12,
    kEndpointList = 13,
    kDnsAnswer = 14,
    kArchiveAnswer = 15,
    kSettingsFile = 16,
    kCacheIndex = 17,
    kExif = 18,
    kAppLink = 19,
    kInstanceFrames = 20,
    kUpdateFeed = 21,
    kBusinessProfile = 22,
    kGlobalMessage = 23,
    kRoadCount = 24,
};

// Makes the application object and the connection rig; once, first.
void initialize();
// One input of a reader road (the bytes after the road byte). True when the
// reader took the input as valid.
bool runReader(int road, const uint8_t* data, size_t size);

}  // namespace fuzzroads
