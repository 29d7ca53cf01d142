/*
 * Gives three picture makers empty bodies, so calling them draws nothing.
 */
#include "art_pictures.h"
namespace art {
void MakeNewGameDialog() {}
void MakeDialogs() {}
void MakeAppPictures() {}

}
