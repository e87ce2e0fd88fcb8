// The downloader's side of a post that is more than one 1080p video: the
// video at the chosen quality (its addresses tried in order, the 1080p play
// address last), the images of an image post with their live-photo videos,
// and the extras (cover, music, the post's details). Every file goes through
// the same .part, resume, retry, forcing and history steps as a video.
#include "download/Downloader.h"

#include "base/diag.h"
#include "download/FileNaming.h"
#include "download/History.h"
#include "download/MediaType.h"
#include "download/NameTemplate.h"
#include "download/PartFile.h"
#include "download/PartTransfer.h"
#include "download/PostInfo.h"
#include "download/RetryPolicy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// History keys of a post's files besides its video: "<aweme id>#<what>".
QString fileKey(const QString &awemeId, const QString &what) { return awemeId + QLatin1Char('#') + what; }

// The video of the 1080p play address, as the answer's play_addr gives it.
media::SavedVideo playAddressVideo(const post::Post &post)
{
    // When the answer gives neither a play width nor a play height, the post's own size stands in.
    // For example, play 0x0 on a 720x1280 post gives 720x1280. The bit rate is left at 0.
    const bool known = post.play.width > 0 || post.play.height > 0;
    return media::SavedVideo{QStringLiteral("1080p"), known ? post.play.width : post.width,
                             known ? post.play.height : post.height, 0};
}

} // namespace

// True when the post needs the file-by-file path of downloadPost rather than a single video. That
// is an image post, any extra file asked for, or highest quality with a gear that bestGear accepts
// (it gives a negative index when none fits). A post that is not known never takes this path.
bool Downloader::takesPostPath(const post::Post &post) const
{
    if (!post.known())
        return false;
    if (post.isImagePost())
        return true;
    if (m_media.saveCover || m_media.saveMusic || m_media.saveInfo)
        return true;
    return m_media.quality == quality::Choice::Highest && quality::bestGear(post.gears, m_media.allowH265) >= 0;
}

// Builds the file stem without the leading "/" that namePart puts in front. With no name template
// the stem comes from is_check on the cleaned title. Otherwise the template is expanded with the
// row's title, id, author, time and index, cleaned, and passed to namePart with no row prefix.
QString Downloader::stemFor(int row, const QString &title)
{
    const QString cleaned = naming::cleanTitle(title);
    if (m_media.nameTemplate.isEmpty())
        return is_check(row, cleaned).mid(1);
    const post::Post post = postOf(row);
    naming::TemplateFields fields;
    fields.title = title;
    fields.id = post.awemeId;
    fields.author = authorOf(row);
    fields.time = post.createTime;
    fields.index = row;
    return naming::namePart(row, naming::cleanTitle(naming::expandTemplate(m_media.nameTemplate, fields)), false)
        .mid(1);
}

// Fetches one job into folder. Its addresses are tried in order, with the fallback last, all
// streamed into the same part file. The result is then checked for size, given a sniffed extension
// if needed, and handed to placeFetched for its final name. The result carries the final path only
// on success, the part's size, and whether the fallback served it.
Downloader::FileResult Downloader::fetchFile(int row, const FileJob &job, const QString &folder,
                                             const net::Headers &headers, const std::function<void(int)> &progress,
                                             const std::function<void(qint64, qint64)> &bytes)
{
    FileResult out;
    // An image's extension is known for sure only from its bytes; its address names one to begin with.
    QString ext = job.ext;
    if (ext.isEmpty())
        ext = job.urls.isEmpty() ? QString() : media::extensionFromUrl(job.urls.first());
    // ".jpeg" is the last resort, used when neither the job nor its first address names an
    // extension.
    if (ext.isEmpty())
        ext = QStringLiteral(".jpeg");
    int number = 1;
    // The claimed target is held until releasePath at the end, on every way out. number, passed by
    // pointer, goes with the target into the FetchedFile.
    QString target = claimPath(folder, job.stem, job.key, 1, &number, ext);
    const QString partPath = folder + QLatin1Char('/') + naming::partName(QFileInfo(target).fileName());

    QStringList candidates = job.urls;
    if (!job.fallbackUrl.isEmpty())
        candidates << job.fallbackUrl;
    resume::TryResult tried;
    tried.result = outcome::Outcome::fail(outcome::Kind::Other, QStringLiteral("no address"));
    bool fromFallback = false;
    for (int c = 0; c < candidates.size(); ++c) {
        // Only the last candidate counts as the fallback, and only when one was added. With two
        // gear addresses plus a fallback, c = 2 is the 1080p play address.
        fromFallback = !job.fallbackUrl.isEmpty() && c == candidates.size() - 1;
        if (fromFallback)
            diag::out(QStringLiteral("最高画质地址均不可用，改用 1080p 播放地址"), row, job.fallbackUrl);
        const resume::TryRequest request = requestFor(row, candidates.at(c), headers, partPath,
                                                      job.key.isEmpty() ? candidates.at(c) : job.key, progress, bytes);
        tried = fetchWithRetries(row, request);
        // A stop ends the loop so that no further address is tried. Any other failure moves on to
        // the next address.
        if (tried.result.ok() || tried.result.kind == outcome::Kind::Stopped)
            break;
        // This address gives no file (these addresses expire): the next one starts from nothing.
        diag::out(QStringLiteral("地址不可用"), row, candidates.at(c), outcome::diagnostic(tried.result));
        resume::discard(partPath);
    }

    outcome::Outcome result = tried.result;
    const qint64 size = result.ok() ? QFileInfo(partPath).size() : 0;
    // The size check covers only the gear addresses. expectedSize describes the gear, not the
    // 1080p play file, and 0 means no size was announced.
    if (result.ok() && !fromFallback && job.expectedSize > 0 && size != job.expectedSize) {
        // Not the file the platform describes: it never takes the final name.
        result = outcome::Outcome::fail(outcome::Kind::SizeMismatch,
                                        QStringLiteral("%1 bytes, the platform gives %2").arg(size).arg(job.expectedSize));
        tried.part.reset();
        resume::discard(partPath);
    } else if (result.ok()) {
        if (job.ext.isEmpty()) {
            // Only jobs without a fixed extension are sniffed. When the file's first bytes name
            // another extension, a name with that extension is claimed before the first is
            // released, so the file ends under the extension its bytes show.
            const QString sniffed = media::sniffExtension(media::fileHead(partPath));
            if (!sniffed.isEmpty() && sniffed != ext) {
                const QString other = claimPath(folder, job.stem, job.key, 1, &number, sniffed);
                releasePath(target);
                target = other;
                ext = sniffed;
            }
        }
        // The part handle moves into f and is reset here, so only f holds it while placeFetched
        // runs.
        FetchedFile f{row, job.title, job.key, folder, job.stem, number, target, partPath, false, tried.part, ext};
        tried.part.reset();
        bool discardPart = false;
        // placeFetched gives the part its final name and may change f.target. It sets discardPart
        // when the part is not to be kept.
        result = placeFetched(f, &discardPart);
        f.part.reset();
        if (discardPart)
            resume::discard(partPath);
        target = f.target;
    } else if (tried.discardPart) {
        resume::discard(partPath);
    }
    releasePath(target);
    out.result = result;
    out.path = result.ok() ? target : QString();
    out.size = size;
    out.fromFallback = fromFallback;
    return out;
}

// Downloads every file of one row in order, then its extras, and ends the row with exactly one
// report. With skipping on, the row first waits for its turn on the history key and ends as Exists
// when history already has its file or all of its images. A failure of any main file stops the
// row; a failure of an extra does not.
void Downloader::downloadPost(int row, const QString &url, const QString &name, const net::Headers &headers,
                              const post::Post &post)
{
    const bool images = post.isImagePost();
    // For a video, the history key is the video key of its play URL; an image post has one key for
    // the whole post.
    const QString video = images ? fileKey(post.awemeId, QStringLiteral("images")) : history::videoKey(url);
    const bool skip = m_skipDownloaded;
    bool ownsVideo = false;
    outcome::Outcome failure;
    try {
        if (skip) {
            // When takeTurn returns false, the row ends here with no report. Once it returns true
            // the key is owned, and it is released exactly once: at the Exists return or after the
            // try block.
            if (!takeTurn(row, video))
                return;
            ownsVideo = true;
            if (m_history) {
                std::optional<history::Record> known;
                if (!images) {
                    known = m_history->existingFile(post.awemeId, video);
                } else {
                    // An image post is on disk when every one of its images is.
                    for (int i = 0; i < post.images.size(); ++i) {
                        // known ends as the record of the last image checked. An image post with
                        // no images leaves it empty, so such a post is never taken as saved.
                        known = m_history->existingFile(fileKey(post.awemeId, QStringLiteral("image%1").arg(i + 1)));
                        if (!known)
                            break;
                    }
                }
                if (known) {
                    diag::out(QStringLiteral("已存在"), row, known->path);
                    releaseVideo(video, true);
                    reportEnd(row, Exists, outcome::Outcome{}, known->path);
                    return;
                }
            }
        }

        const QString stem = stemFor(row, name);
        diag::out(QLatin1Char('/') + stem);
        const QString folder = file_is_subfolders();
        diag::out(folder);
        diag::out("子文件夹创建测试");

        // The files the row stands for, in order.
        QList<FileJob> jobs;
        // What the info file tells of the video: the entry saved.
        media::SavedVideo saved;
        if (!images) {
            FileJob job;
            job.stem = stem;
            job.ext = QStringLiteral(".mp4");
            job.key = video;
            job.title = name;
            // A negative best (a quality other than highest, or no acceptable gear) uses the play
            // URL alone, with no size check.
            const int best = m_media.quality == quality::Choice::Highest ? quality::bestGear(post.gears, m_media.allowH265) : -1;
            if (best >= 0) {
                const post::Gear &gear = post.gears.at(best);
                job.urls = gear.play.urls;
                job.fallbackUrl = url;
                job.expectedSize = gear.play.dataSize;
                saved = media::SavedVideo{gear.gearName, gear.play.width, gear.play.height, gear.bitRate};
                diag::out(QStringLiteral("最高画质"), row, gear.gearName, gear.play.width, gear.play.height, gear.fps,
                          gear.bitRate, gear.h265 ? "H.265" : "H.264");
            } else {
                job.urls = QStringList{url};
                saved = playAddressVideo(post);
            }
            jobs << job;
        } else {
            for (int i = 0; i < post.images.size(); ++i) {
                const post::Image &image = post.images.at(i);
                const QString k = QString::number(i + 1);
                FileJob still;
                // Images are numbered from 1 in their stems and keys. The second image of "Trip"
                // is "Trip_2", keyed "<id>#image2". Its live video shares the stem and differs by
                // ".mp4".
                still.stem = stem + QLatin1Char('_') + k;
                still.urls = image.urls;
                still.key = fileKey(post.awemeId, QStringLiteral("image") + k);
                still.title = name;
                jobs << still;
                if (image.isLive()) {
                    FileJob live;
                    live.stem = still.stem;
                    live.ext = QStringLiteral(".mp4");
                    // A live photo's best-gear addresses come first, followed by its plain live
                    // addresses as further candidates. With no gear, only the plain ones are
                    // tried.
                    const int best = quality::bestGear(image.liveGears, m_media.allowH265);
                    live.urls = best >= 0 ? image.liveGears.at(best).play.urls : image.liveUrls;
                    if (best >= 0)
                        live.urls << image.liveUrls;
                    live.key = fileKey(post.awemeId, QStringLiteral("live") + k);
                    live.title = name;
                    jobs << live;
                }
            }
        }

        // The row's bytes: those of its files already saved, then the
        // file under way; its size is what is known so far (the saved files
        // and the current one's announced size).
        qint64 before = 0;
        // After a 3 MB first file, 1 MB written of a 2 MB second reports 4 MB of 5 MB. A negative
        // total stays -1, meaning unknown.
        const auto rowBytes = [this, row, &before](qint64 written, qint64 total) {
            setRowBytes(row, before + written, total >= 0 ? before + total : -1);
        };
        // One percentage for the row over all its files.
        const int n = jobs.size();
        // The loop stops at the first failure, and the remaining files are not tried.
        for (int j = 0; j < n && failure.ok(); ++j) {
            const auto progress = [this, row, j, n](int percentage) {
                // Each file gets an equal share of the row. With 3 files, 50% of the second (j =
                // 1) shows as (100 + 50) / 3 = 50%. The clamp keeps one file from reaching into
                // the next file's share.
                reportProgress(row, (j * 100 + std::clamp(percentage, 0, 100)) / n);
            };
            const FileResult done = fetchFile(row, jobs.at(j), folder, headers, progress, rowBytes);
            if (!done.result.ok()) {
                failure = done.result;
            } else {
                before += done.size;
                // A video served by the 1080p play address is described that way in the info file,
                // rather than as the gear that was chosen.
                if (done.fromFallback)
                    saved = playAddressVideo(post);
            }
        }
        // If the run was stopped while no file failed, the row still ends as stopped, and no
        // extras are fetched.
        if (!is_running.load() && failure.ok())
            failure = outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("the download was stopped"));

        // The extras: a failure is told on stdout and costs the row nothing.
        if (failure.ok()) {
            const auto extra = [&](const QString &what, const QStringList &urls, const QString &ext, const QString &key) {
                FileJob job;
                job.stem = stem;
                job.urls = urls;
                job.ext = ext;
                job.key = key;
                job.title = name;
                // Extras pass a progress callback that does nothing, so the row's percentage stays
                // where the main files left it.
                const FileResult r = fetchFile(row, job, folder, headers, [](int) {}, rowBytes);
                if (!r.result.ok()) {
                    diag::out(what + QStringLiteral("保存失败"), row, outcome::diagnostic(r.result));
                    setRowBytes(row, before, before);   // what it fetched is not kept
                } else {
                    before += r.size;
                }
            };
            if (m_media.saveCover) {
                if (post.coverUrls.isEmpty())
                    diag::out(QStringLiteral("封面保存失败"), row, QStringLiteral("the post lists no cover"));
                else
                    extra(QStringLiteral("封面"), post.coverUrls, QString(), fileKey(post.awemeId, QStringLiteral("cover")));
            }
            // Music without addresses is skipped without a message, unlike a missing cover.
            if (m_media.saveMusic && !post.musicUrls.isEmpty())
                extra(QStringLiteral("音乐"), post.musicUrls, QStringLiteral(".mp3"), fileKey(post.awemeId, QStringLiteral("music")));
            if (m_media.saveInfo) {
                const outcome::Outcome r =
                    writeInfo(row, folder, stem, name, media::postInfoJson(post, saved, QDateTime::currentDateTime()));
                if (!r.ok())
                    diag::out(QStringLiteral("作品信息保存失败"), row, outcome::diagnostic(r));
            }
        }
    } catch (const std::exception &e) {
        // Exceptions become failures here, so the video key below is still released and the row
        // still gets its report.
        failure = outcome::Outcome::fail(outcome::Kind::Other, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        failure = outcome::Outcome::fail(outcome::Kind::Other, QStringLiteral("unknown failure"));
    }
    if (ownsVideo)
        releaseVideo(video, failure.ok());
    if (failure.ok())
        reportEnd(row, Done, outcome::Outcome{});
    else
        reportFailure(row, failure);
}

// Writes json into a part file beside a claimed ".json" name and places it through placeFetched,
// as if it had been downloaded. Returns the first failure of the open, the write or the placement.
outcome::Outcome Downloader::writeInfo(int row, const QString &folder, const QString &stem, const QString &title,
                                       const QByteArray &json)
{
    const QString key = fileKey(postOf(row).awemeId, QStringLiteral("info"));
    const QString ext = QStringLiteral(".json");
    int number = 1;
    const QString target = claimPath(folder, stem, key, 1, &number, ext);
    const QString partPath = folder + QLatin1Char('/') + naming::partName(QFileInfo(target).fileName());
    outcome::Outcome result;
    // O_TRUNC drops whatever an earlier attempt left in the part; info is never resumed.
    const int fd = ::open(QFile::encodeName(partPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        result = outcome::Outcome::fail(outcome::fromErrno(errno), QString::fromLocal8Bit(std::strerror(errno)));
        releasePath(target);
        return result;
    }
    // From here the descriptor belongs to the WrittenPart. This method never closes fd itself.
    auto part = std::make_shared<resume::WrittenPart>(fd, nullptr);
    qint64 written = 0;
    // The loop is needed because write may take fewer bytes than asked. An interrupted call is
    // repeated, and a count of zero or less ends the loop with a failure.
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.constData() + written, size_t(json.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result = outcome::Outcome::fail(outcome::fromWriteErrno(errno), QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        written += n;
    }
    FetchedFile f{row, title, key, folder, stem, number, target, partPath, false, part, ext};
    part.reset();
    bool discardPart = !result.ok();
    if (result.ok())
        result = placeFetched(f, &discardPart);
    f.part.reset();
    // The part goes when the write failed, when placement failed, or when placement asked for it
    // to go.
    if (discardPart || !result.ok())
        resume::discard(partPath);
    // f.target is released because placeFetched may have moved the file to another name.
    releasePath(f.target);
    return result;
}
