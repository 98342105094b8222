# The application bundle as a Mac build makes it (not yet built on a Mac): the program target is
# itself the bundle, so every path below comes from the target and holds for a multi-config
# generator too. After each link, in this order: the helper is copied into Contents/Helpers and
# the library's resource bundle into Contents/Resources, the helper is signed, then the
# application around it (a bundle is signed after everything inside it). BRAMLET_CODESIGN_IDENTITY
# "-" signs ad hoc, for running on the machine that built it; a "Developer ID Application: ..."
# identity signs for distribution, with the hardened runtime and a secure timestamp.
set(BRAMLET_CODESIGN_IDENTITY "-" CACHE STRING
  "codesign identity: - signs ad hoc, a Developer ID Application identity for distribution")

function(bramlet_mac_bundle target)
  set(contents $<TARGET_BUNDLE_CONTENT_DIR:${target}>)
  set(resources ${contents}/Resources/Vessik_Vessik.bundle)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/bundle/ResourceInfo.plist.in
    ${CMAKE_CURRENT_BINARY_DIR}/ResourceInfo.plist @ONLY)
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_SOURCE_DIR}/bundle/Info.plist.in
    XCODE_ATTRIBUTE_CODE_SIGNING_ALLOWED NO) # signed below, in the order the bundle needs
  add_dependencies(${target} Kestrane)

  set(sign_options --force --sign ${BRAMLET_CODESIGN_IDENTITY})
  if(NOT BRAMLET_CODESIGN_IDENTITY STREQUAL "-")
    list(APPEND sign_options --options runtime --timestamp)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${contents}/Helpers ${resources}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Kestrane> ${contents}/Helpers/Kestrane
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/Vessik/resources/vendors.json
      ${resources}/vendors.json
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/ResourceInfo.plist
      ${resources}/Info.plist
    COMMAND codesign ${sign_options} --identifier app.bramlet.Kestrane
      ${contents}/Helpers/Kestrane
    COMMAND codesign ${sign_options} $<TARGET_BUNDLE_DIR:${target}>
    VERBATIM)
endfunction()
