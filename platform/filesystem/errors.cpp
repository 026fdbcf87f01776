/*
 * Builds the `RuntimeError` values the program throws, each a number plus Japanese text.
 * `errorText` gives a fixed text per number. `makeError` and `errnoError` add an optional detail
 * in full-width brackets, and `raise` and `raiseFromErrno` throw what they build.
 * `errorNumberFromErrno` maps an errno to a number, with `ErrnoUse` choosing file or path numbers.
 * `errnoReason` replaces the vague text for 75 with a more specific reason.
 */
#include "platform/filesystem/errors.h"
#include <cerrno>

namespace plat {

// Any number not listed, including zero or a negative value, gets the generic text at default.
QString errorText(int number) {
    switch (number) {
    case ErrInvalidCall:
        return QStringLiteral("プロシージャの呼び出し、または引数が不正です。");
    case ErrBadFileNameOrNumber:
        return QStringLiteral("ファイル名または番号が不正です。");
    case ErrFileNotFound:
        return QStringLiteral("ファイルが見つかりません。");
    case ErrFileAlreadyExists:
        return QStringLiteral("既に同名のファイルが存在しています。");
    case ErrDiskFull:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case ErrInputPastEnd:
        return QStringLiteral("ファイルの終わりを超えて入力しようとしました。");
    case ErrBadFileName:
        return QStringLiteral("ファイル名が不正です。");
    case ErrDeviceUnavailable:
        return QStringLiteral("デバイスが準備されていません。");
    case ErrPermissionDenied:
        return QStringLiteral("書き込みできません。");
    case ErrPathFileAccess:
        return QStringLiteral("パス名またはファイル名が無効です。");
    case ErrPathNotFound:
        return QStringLiteral("パスが見つかりません。");
    case ErrInvalidFileFormat:
        return QStringLiteral("ファイル形式が不正です。");
    default:
        return QStringLiteral("エラーが発生しました。");
    }
}

RuntimeError makeError(int number, const QString& what) {
    QString text = errorText(number);
    // For example, 53 with what "a.txt" gives the not-found text followed by （a.txt）; an empty
    // what adds nothing.
    if (!what.isEmpty()) text += QStringLiteral("（%1）").arg(what);
    return RuntimeError(number, text);
}

void raise(int number, const QString& what) {
    throw makeError(number, what);
}

// For example, ENOENT gives 53 under File but 76 under Path, while ENOTDIR gives 76 under both;
// any errno not listed falls to 75.
int errorNumberFromErrno(int err, ErrnoUse use) {
    const bool path = use == ErrnoUse::Path;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return path ? ErrPathFileAccess : ErrPermissionDenied;
    case ENOENT:
        return path ? ErrPathNotFound : ErrFileNotFound;
    case ENOTDIR:
        return ErrPathNotFound;
    case EEXIST:
        return path ? ErrPathFileAccess : ErrFileAlreadyExists;
    case EBUSY:
    case ENOTEMPTY:
    case EISDIR:
    case EXDEV:
    case ELOOP:
        return ErrPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return ErrBadFileName;
    case ENODEV:
    case ENXIO:
    case EIO:
    case ENOMEDIUM:
        return ErrDeviceUnavailable;
    default:
        return ErrPathFileAccess;
    }
}

QString errnoReason(int err, ErrnoUse use) {
    const int number = errorNumberFromErrno(err, use);
    // The runtime's one text for a path or access error does not say what went wrong; the
    // system's reason does.
    if (number != ErrPathFileAccess) return errorText(number);
    // Only reached when the number is 75, so EACCES, EPERM and EEXIST land here only under Path
    // (File maps them to 70 and 58); an unlisted errno ends in the default, which is
    // errorText(75).
    switch (err) {
    case EROFS:
        return QStringLiteral("書き込みできません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case EISDIR:
    case ENOTEMPTY:
        return QStringLiteral("同じ名前のフォルダがあります。");
    case EEXIST:
        return QStringLiteral("同じ名前のファイルまたはフォルダがあります。");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ファイルは使用中です。");
    case EXDEV:
        return QStringLiteral("別のドライブへは移せません。");
    case ELOOP:
        return QStringLiteral("シンボリック リンクをたどれません。");
    default:
        return errorText(number);
    }
}

// The number and the text both derive from the same err and use, so the thrown number always
// matches the reason shown.
RuntimeError errnoError(int err, const QString& what, ErrnoUse use) {
    QString text = errnoReason(err, use);
    if (!what.isEmpty()) text += QStringLiteral("（%1）").arg(what);
    return RuntimeError(errorNumberFromErrno(err, use), text);
}

// This overload always uses the File mapping.
void raiseFromErrno(int err, const QString& what) {
    throw errnoError(err, what, ErrnoUse::File);
}

void raiseFromErrno(int err, const QString& what, ErrnoUse use) {
    throw errnoError(err, what, use);
}

} // namespace plat
