/*
 * Hands the call straight on to the UI layer's own function.
 */
#include "support/https_pictures.h"

#include "ui/picture_fetch.h"

namespace testing_support {

void fetchPicturesOverHttps() {
    FetchPicturesOverHttps();
}

}  // namespace testing_support
