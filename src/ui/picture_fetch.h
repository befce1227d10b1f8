#pragma once

// Has the image store fetch the store's pictures (game logos, icons, slides) through the service's HTTPS
// fetch, under the rules of every store request, within the store's limits for a picture.
void FetchPicturesOverHttps();
