# What the resource package appended to the client holds. This is the one place to change it.

# Skin.zip: every file below this folder, named by its path relative to it. A missing or empty folder
# gives an empty archive.
set(TAVRINEL_SKIN_DIR "${PROJECT_SOURCE_DIR}/src/skin")

# Setup.zip, and Files.json listing its items: "ITEM=SOURCE", where ITEM is the path the client
# installs the file at below its installation folder. A plain source file that does not exist yet is
# left out; a built file is named with a generator expression and always kept.
set(TAVRINEL_SETUP_ITEMS
    "libxldl.so=$<TARGET_FILE:xldl>"
    "Help.rtf=${TAVRINEL_SKIN_DIR}/Help.rtf"
    "Agreement.rtf=${TAVRINEL_SKIN_DIR}/Agreement.rtf"
    "Help.en.rtf=${TAVRINEL_SKIN_DIR}/Help.en.rtf"
    "Agreement.en.rtf=${TAVRINEL_SKIN_DIR}/Agreement.en.rtf"
    "Sounds/download-complete.wav=${TAVRINEL_SKIN_DIR}/Sounds/download-complete.wav"
)
