# `make package`: one Debian package with the app, the command-line tool, their two libraries,
# the QML module and the desktop files. The libraries' own dependencies come from dpkg-shlibdeps;
# what the app loads only at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME paceloom)
set(CPACK_PACKAGE_VENDOR "Paceloom developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "synthesise plausible workouts for a health store and fitness apps")
set(CPACK_PACKAGE_DESCRIPTION "Paceloom synthesises plausible workout records (outdoor run, treadmill run,
walk and ride) from a few parameters: start time, duration, distance, a heart-rate
profile and a route. It writes them into a local health database and exports them
as FIT, TCX and GPX files. The package holds the desktop app and paceloom-cli.")
set(CPACK_PACKAGE_CONTACT "Paceloom developers <packages@paceloom.org>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PACELOOM_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are in the package; dpkg-shlibdeps finds them in the staging folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
set(PACELOOM_RUNTIME_DEPENDS
  # The QML modules the screens import (QtQuick.Dialogs for the file dialogs), and what Qt's own
  # Quick file dialog imports where the platform has none (Qt.labs.folderlistmodel).
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  # The system and monospaced fonts, and the icon glyphs.
  fonts-noto-cjk fonts-material-design-icons-iconfont)
list(JOIN PACELOOM_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The desktop's own file dialog (the portal's, which a sandbox needs, or GTK's), Wayland, xdg-open
# for "打开" and "在文件夹中显示", and the tool's completion.
set(PACELOOM_RECOMMENDS
  qt6-xdgdesktopportal-platformtheme qt6-gtk-platformtheme qt6-wayland xdg-utils bash-completion)
list(JOIN PACELOOM_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)

include(CPack)
