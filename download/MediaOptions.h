#pragma once
// What a download saves of each post besides the 1080p video, and how it names
// the files: taken from the settings page when the download starts.
#include "download/Quality.h"

#include <QString>

struct MediaOptions {
    quality::Choice quality = quality::Choice::Compatible;
    bool allowH265 = false;
    bool saveCover = false;
    bool saveMusic = false;
    bool saveInfo = false;
    QString nameTemplate;   // empty: the title, with the row prefix when serial naming is on
};
