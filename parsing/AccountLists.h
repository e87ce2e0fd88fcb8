#pragma once
// The account's own lists: the posts a user liked ("喜欢"), the signed-in
// account's favourites ("收藏") and its collect folders ("收藏夹"). Their
// addresses on the batch page, and the folder list the account entries offer.
#include "base/Outcome.h"
#include "base/Profile.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace accountlist {

enum class Kind { Likes, Favourites, Folder };

// One list, as an address names it.
struct Target {
    Kind kind = Kind::Likes;
    QString user;       // the sec user id, or "self" for the signed-in account
    QString folderId;   // Folder: the collects id
    bool self() const { return user == selfName(); }
    static QString selfName() { return QStringLiteral("self"); }
};

// The list an address in text names: /user/<id>?showTab=like (likes of id,
// "self" the account's own), /user/self?showTab=favorite_collection (the
// favourites) and the same with collects_id=<digits> (a folder). Any other
// address names none.
std::optional<Target> fromText(const QString &text);

// The address of a list on the web host, as the batch page takes it:
// https://<web host>/user/self?showTab=like, …?showTab=favorite_collection,
// …?showTab=favorite_collection&collects_id=<id>.
QString pageAddress(const Profile &p, const Target &t);

// The name a list's rows and its followed entry carry.
QString listName(const Target &t);

// One collect folder of the account.
struct Folder {
    QString id;     // collects_id_str
    QString name;   // collects_name
    qint64 count = 0;   // total_number
};

// One page of the folder list.
struct FolderPage {
    QList<Folder> folders;
    bool hasMore = false;
    qint64 cursor = 0;
    outcome::Outcome failure;   // the login rule's verdict, or an answer that is no folder list
};
FolderPage readFolders(long httpStatus, const QString &text);

// Every folder of the account, page after page (blocking; run on a worker
// thread). The platform's API is asked at the program's pace.
struct Folders {
    QList<Folder> folders;
    outcome::Outcome failure;
};
Folders fetchFolders(const Profile &p, const std::atomic<bool> *abort = nullptr);

// A folder as the dialog lists it: "name（N 个作品）".
QString folderText(const Folder &f);

// Who the account's cookie belongs to: the account's own likes are listed
// by its sec_uid. The login check (account/LoginCheck) answers it; the
// program installs it at start, so that this layer need not know it.
struct Self {
    enum class State { SignedIn, Expired, Unknown };
    State state = State::Unknown;
    QString secUid;
    outcome::Outcome failure;   // Expired: the answer's words; Unknown: why
};
using SelfLookup = std::function<Self(const Profile &, const std::atomic<bool> *abort)>;
void setSelfLookup(SelfLookup lookup);
// Unknown (with its reason) when none is installed.
Self lookUpSelf(const Profile &p, const std::atomic<bool> *abort);

} // namespace accountlist
