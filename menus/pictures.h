#pragma once
// Pictures of the menus, drawn by the program itself: the six backgrounds of the
// picture menu with their thumbnails, the thumbnail standing for the classic
// menu, the welcome picture and the bird of the start-up screen, and the small
// picture of the data-maintenance item.
#include <QPixmap>

// Background 1 to 6 of the picture menu, at the given size.
QPixmap menuBackground(int index, const QSize &size);
// Thumbnail 1 to 7 (7 stands for the classic menu).
QPixmap menuThumbnail(int index, const QSize &size);
QPixmap welcomePicture(const QSize &size);
QPixmap birdPicture(const QSize &size);
QPixmap maintenancePicture(const QSize &size);
