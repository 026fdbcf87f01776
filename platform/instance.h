#pragma once
// One running copy per data home. A copy that crashed does not block the next start.
#include <QString>

namespace plat {

enum class InstanceLock {
    Acquired,  // this process now holds the lock (or held it already)
    OtherCopy, // another live copy holds it
    Failed,    // the lock could not be made: the data home cannot be written
};

// On Failed, why says what is wrong (the folder and the reason).
InstanceLock acquireSingleInstance(QString* why = nullptr);
void releaseSingleInstance();

} // namespace plat
