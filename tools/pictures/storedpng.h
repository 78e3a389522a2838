#pragma once
class QImage;
class QIODevice;

// Writes `image` as a PNG whose rows carry no filter and whose data is stored
// without compression: the fastest kind of PNG to decode (no filter to undo,
// nothing to inflate), for the large pictures a first paint waits for. An
// image with an alpha channel is written as RGBA, one without as RGB.
bool WriteStoredPng(const QImage &image, QIODevice *device);
