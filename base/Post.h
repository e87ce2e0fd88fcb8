#pragma once
// What one post of the platform holds, as its answer lists it: the video with
// every quality the platform offers, or the images of an image post (a live
// photo's image with its short video), the cover, the music, the author and
// the counts. Read from the detail and post-list answers (parsing/), carried
// by a result row and its selection entry to the downloader (download/).
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace post {

// A play address of the answer: "play_addr" {uri, url_list, width, height, data_size}.
struct PlayAddr {
    QString uri;
    QStringList urls;      // url_list, in the answer's order
    int width = 0;
    int height = 0;
    qint64 dataSize = 0;   // bytes; 0 when the answer gives none
};

// One entry of video.bit_rate[]: one quality of the video.
struct Gear {
    QString gearName;
    qint64 bitRate = 0;
    int fps = 0;
    bool h265 = false;
    PlayAddr play;
};

// One image of an image post; a live photo's image also has a short video.
struct Image {
    QStringList urls;          // url_list (no watermark), in order
    int width = 0;
    int height = 0;
    QStringList liveUrls;      // video.play_addr.url_list of a live photo
    QList<Gear> liveGears;     // video.bit_rate of a live photo
    bool isLive() const { return !liveUrls.isEmpty() || !liveGears.isEmpty(); }
};

struct Author {
    QString nickname;
    QString uid;
    QString secUid;
};

struct Counts {
    qint64 digg = 0;
    qint64 comment = 0;
    qint64 collect = 0;
    qint64 share = 0;
};

enum class Kind { Video, Images };

struct Post {
    QString awemeId;           // empty: the answer gave no post (read with the text patterns)
    QString webAddress;        // the post's page on the web host (/video/<id> or /note/<id>)
    Kind kind = Kind::Video;
    int awemeType = 0;
    QString desc;
    qint64 createTime = 0;     // epoch seconds; 0 when unknown
    Author author;
    Counts counts;
    // The video (kind Video).
    QString videoId;           // video.play_addr.uri: the 1080p play address is formed from it
    PlayAddr play;             // video.play_addr
    QList<Gear> gears;         // video.bit_rate[], in the answer's order
    qint64 duration = 0;       // video.duration as the answer gives it (milliseconds)
    int width = 0;
    int height = 0;
    // The images (kind Images), in order.
    QList<Image> images;
    QStringList coverUrls;     // video.origin_cover.url_list, else video.cover.url_list
    QStringList musicUrls;     // music.play_url.url_list

    bool known() const { return !awemeId.isEmpty(); }
    bool isImagePost() const { return kind == Kind::Images; }
};

using Posts = QList<Post>;

} // namespace post

Q_DECLARE_METATYPE(post::Post)
Q_DECLARE_METATYPE(post::Posts)
