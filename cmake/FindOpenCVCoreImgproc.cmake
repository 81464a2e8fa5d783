# Finds OpenCV's core and imgproc modules where no OpenCV CMake package is
# installed (Debian ships the two -dev packages without one), and defines the
# imported targets opencv_core and opencv_imgproc that the package would.
find_path(OpenCVCoreImgproc_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
find_library(OpenCVCoreImgproc_CORE_LIBRARY opencv_core)
find_library(OpenCVCoreImgproc_IMGPROC_LIBRARY opencv_imgproc)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVCoreImgproc
  REQUIRED_VARS OpenCVCoreImgproc_INCLUDE_DIR OpenCVCoreImgproc_CORE_LIBRARY
                OpenCVCoreImgproc_IMGPROC_LIBRARY)

if(OpenCVCoreImgproc_FOUND AND NOT TARGET opencv_core)
  add_library(opencv_core UNKNOWN IMPORTED)
  set_target_properties(opencv_core PROPERTIES
    IMPORTED_LOCATION "${OpenCVCoreImgproc_CORE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${OpenCVCoreImgproc_INCLUDE_DIR}")
  add_library(opencv_imgproc UNKNOWN IMPORTED)
  set_target_properties(opencv_imgproc PROPERTIES
    IMPORTED_LOCATION "${OpenCVCoreImgproc_IMGPROC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${OpenCVCoreImgproc_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES opencv_core)
endif()
mark_as_advanced(OpenCVCoreImgproc_INCLUDE_DIR OpenCVCoreImgproc_CORE_LIBRARY
                 OpenCVCoreImgproc_IMGPROC_LIBRARY)
