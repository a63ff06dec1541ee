#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "common/format_text.h"
#include "common/last_error.h"
#include "image/frame_series.h"
#include "image/texture_upload.h"

namespace kelvara {
namespace {

// Errors left over from earlier calls would be taken for this upload's.
void ClearGlErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

const char* UploadFailureReason(GLint gluResult, GLenum glError) {
  if (glError == GL_OUT_OF_MEMORY || gluResult == GLU_OUT_OF_MEMORY) return "out of memory";
  if (gluResult != 0) {
    const GLubyte* text = gluErrorString(static_cast<GLenum>(gluResult));
    return text ? reinterpret_cast<const char*>(text) : "the mipmap builder failed";
  }
  return FormatText("GL error 0x%04X", static_cast<unsigned>(glError));
}

}  // namespace

int32_t LoadFrameTexture(const char* path, uint32_t* cell) {
  RgbImage* image = LoadBitmapIfPresent(path);
  if (!image) return 0;

  ClearGlErrors();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  static_cast<GLfloat>(GL_LINEAR_MIPMAP_NEAREST));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));

  // Image rows are exactly 3 x width bytes; GL's default unpack alignment of 4
  // would read widths that are not a multiple of 4 skewed.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GLU scales sides that are not powers of two. A texture whose levels could
  // not be made would draw black, and the driver, once out of memory, fails
  // every later allocation too: both results are checked, and a failed
  // texture is deleted at once.
  const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB,
                                        GL_UNSIGNED_BYTE, image->data);
  const GLenum error = glGetError();
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

  const int32_t width = image->width;
  const int32_t height = image->height;
  std::free(image->data);
  image->data = nullptr;
  std::free(image);

  if (built != 0 || error != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    ClearGlErrors();
    SetLastErrorText(FormatText("Frame %s (%d x %d) could not be made a texture: %s.", path,
                                static_cast<int>(width), static_cast<int>(height),
                                UploadFailureReason(built, error)));
    return kTextureUploadFailed;
  }
  *cell = name;
  return 1;
}

}  // namespace kelvara
