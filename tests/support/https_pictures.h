#pragma once

namespace testing_support {

// Has the image store fetch pictures as the program has it do: through the service's HTTPS fetch, under
// the rules of every store request. Tests that replace the fetcher put this one back when they end.
void fetchPicturesOverHttps();

}  // namespace testing_support
