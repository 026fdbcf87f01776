// The page menu's reader of page names on arbitrary bytes: a page file of the data home holds
// them, and only its head is read (in small steps, so that a line end may fall anywhere between
// two). The name it gives is the name the page has when it is read whole and shown.
#include "core/datafiles.h"
#include "core/store.h"
#include "fuzzsupport.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/codepage.h"
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::dataHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    core::Store store;
    const QString path = plat::hostPath(store.filePath(core::pageFileName(1)));
    QFile f(path);
    fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the page file");
    fuzz::check(f.write(bytes) == bytes.size(), "cannot write the page file");
    f.close();

    const QString name = store.readPageName(1);
    fuzz::check(name == core::parsePage(plat::decodeLines(bytes)).name,
                "the page menu names a page otherwise than the page itself");
    fuzz::check(!name.contains(u'\r') && !name.contains(u'\n'), "a name with a line end");
    return 0;
}
