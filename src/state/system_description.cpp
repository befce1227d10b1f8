/*
 * Builds one line of text from the OS version data, putting a fixed placeholder where the kernel
 * release, distribution name or machine is missing or empty.
 */
#include "state/system_description.h"

std::string BuildSystemDescription(const OsVersion& version) {
    std::string text;
    // Without a kernel release the distribution name is left out too, even when prettyName is set.
    if (version.kernelRelease && !version.kernelRelease->empty()) {
        text += "Linux (" + *version.kernelRelease + ") ";
        text += version.prettyName && !version.prettyName->empty() ? *version.prettyName : "Unknow Linux";
        text += "; ";
    } else {
        text += "Unknow linux version; ";
    }
    if (!version.machine || version.machine->empty()) {
        text += "Unknow Processor Architecture; ";
    } else if (*version.machine == "x86_64" || *version.machine == "ia64") {
        text += "x64; ";
    } else {
        text += "x86; ";
    }
    return text;
}

std::string BuildSystemDescription() {
    return BuildSystemDescription(readOsVersion());
}
