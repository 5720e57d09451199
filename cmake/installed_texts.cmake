# SPDX-License-Identifier: MIT
# Run by `cmake --install` (install(SCRIPT)): the installed texts that name installed paths,
# written for the prefix of this install, which `--prefix` may change after configuring.
#   - the ENiGMA½ module, whose default veldrin-online is the one installed beside the door;
#   - README.md in the documentation directory: the README's opening and its sysop's guide
#     without the building and installing, which the installed door is past.
# Set before it runs: VELDRIN_SOURCE_DIR and the GNUInstallDirs folders VELDRIN_BINDIR,
# VELDRIN_DATADIR and VELDRIN_DOCDIR (relative to the prefix, or absolute).

function(veldrin_full_path folder result)
  if(IS_ABSOLUTE "${folder}")
    set(${result} "${folder}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

# Writes `text` to the installed `path` (below DESTDIR) and lists it in install_manifest.txt.
function(veldrin_install_text path text)
  set(destination "$ENV{DESTDIR}${path}")
  message(STATUS "Installing: ${destination}")
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${destination}" "${text}")
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${destination}" PARENT_SCOPE)
endfunction()

veldrin_full_path("${VELDRIN_BINDIR}" bindir)
veldrin_full_path("${VELDRIN_DATADIR}" datadir)
veldrin_full_path("${VELDRIN_DOCDIR}" docdir)

# The texts name the package's paths; another prefix gets its own.
function(veldrin_installed_paths text result)
  string(REPLACE "/usr/share/veldrin" "${datadir}/veldrin" text "${text}")
  string(REPLACE "/usr/share/doc/veldrin" "${docdir}" text "${text}")
  string(REPLACE "/usr/bin/" "${bindir}/" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${VELDRIN_SOURCE_DIR}/share/veldrin/enigma/veldrin/veldrin.js" module)
veldrin_installed_paths("${module}" module)
veldrin_install_text("${datadir}/veldrin/enigma/veldrin/veldrin.js" "${module}")

file(READ "${VELDRIN_SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "\n## " opening_end)
string(FIND "${readme}" "\n### The directory layout" guide_start)
string(FIND "${readme}" "\n## What a caller sees" guide_end)
if(opening_end EQUAL -1 OR guide_start EQUAL -1 OR guide_end EQUAL -1)
  message(FATAL_ERROR "README.md: the sysop's guide is not between \"### The directory layout\" "
                      "and \"## What a caller sees\"")
endif()
string(SUBSTRING "${readme}" 0 ${opening_end} opening)
math(EXPR guide_length "${guide_end} - ${guide_start}")
string(SUBSTRING "${readme}" ${guide_start} ${guide_length} guide)
veldrin_installed_paths("${opening}\n\n## Sysop's guide\n${guide}" guide)
veldrin_install_text("${docdir}/README.md" "${guide}")
