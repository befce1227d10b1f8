# tavrinel_pack_executable(TARGET)
#
# Appends the resource package (package_contents.cmake) to TARGET's file after every link. The package
# is part of the link's inputs, so a change of the skin or of the setup files links TARGET again and
# the package follows.
function(tavrinel_pack_executable target)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_contents.cmake)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.package)

    # CONFIGURE_DEPENDS: a file added to or removed from the skin reruns this glob at build time. Each
    # file is named on the command line, so a removed one changes the command and the zip is redone.
    file(GLOB_RECURSE skin_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${TAVRINEL_SKIN_DIR}/*")
    list(SORT skin_files)
    set(skin_items)
    foreach(skin_file IN LISTS skin_files)
        file(RELATIVE_PATH name ${TAVRINEL_SKIN_DIR} ${skin_file})
        list(APPEND skin_items "${name}=${skin_file}")
    endforeach()
    add_custom_command(
        OUTPUT ${dir}/Skin.zip
        # Ninja makes the folders of a rule's outputs; Make does not.
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND respack --zip ${dir}/Skin.zip ${skin_items}
        DEPENDS respack ${skin_files}
        COMMENT "Zipping the skin for ${target}"
        VERBATIM
    )

    set(items)
    set(sources)
    foreach(item IN LISTS TAVRINEL_SETUP_ITEMS)
        string(REGEX REPLACE "^[^=]*=" "" source "${item}")
        if(source MATCHES "\\$<" OR EXISTS "${source}")
            list(APPEND items "${item}")
            list(APPEND sources "${source}")
        endif()
    endforeach()
    add_custom_command(
        OUTPUT ${dir}/Setup.zip ${dir}/Files.json
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND respack --zip ${dir}/Setup.zip --files-json ${dir}/Files.json ${items}
        DEPENDS respack ${sources} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_contents.cmake
        COMMENT "Zipping the setup files for ${target}"
        VERBATIM
    )

    set(parts ${dir}/Skin.zip ${dir}/Files.json ${dir}/Setup.zip)
    add_custom_target(${target}_package DEPENDS ${parts})
    add_dependencies(${target} ${target}_package respack)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${parts})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND respack --append $<TARGET_FILE:${target}>
            Skin.zip=${dir}/Skin.zip Files.json=${dir}/Files.json Setup.zip=${dir}/Setup.zip
        COMMENT "Appending the resource package to ${target}"
        VERBATIM
    )
endfunction()

# tavrinel_packaged_copy(TARGET FILE LIBRARIES)
#
# Writes FILE, TARGET as a package for installing ships it: its image without symbols and debug
# information, with the resource package appended again and the shared libraries of its setup files
# stripped as well. Strip keeps nothing that follows the ELF image, so the package is appended after it;
# nothing may rewrite FILE afterwards (install copies it as it is). Built with every build. Sets the
# variable named LIBRARIES to the stripped libraries that go into the package, for whoever needs to
# know what they link.
function(tavrinel_packaged_copy target file libraries_var)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_contents.cmake)
    get_target_property(target_dir ${target} BINARY_DIR)
    set(parts ${target_dir}/${target}.package)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.packaged)
    # As dh_strip strips them.
    set(strip_executable ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note)
    set(strip_library ${strip_executable} --strip-unneeded)

    set(items)
    set(sources)
    set(strips)
    set(libraries)
    foreach(item IN LISTS TAVRINEL_SETUP_ITEMS)
        string(REGEX MATCH "^[^=]*" name "${item}")
        string(REGEX REPLACE "^[^=]*=" "" source "${item}")
        if(source MATCHES "^\\$<TARGET_FILE:(.+)>$")
            list(APPEND strips COMMAND ${strip_library} -o ${dir}/setup/${name} ${source})
            list(APPEND sources ${CMAKE_MATCH_1})
            list(APPEND items "${name}=${dir}/setup/${name}")
            list(APPEND libraries ${dir}/setup/${name})
        elseif(EXISTS "${source}")
            list(APPEND sources ${source})
            list(APPEND items "${item}")
        endif()
    endforeach()
    add_custom_command(
        OUTPUT ${file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/setup
        ${strips}
        COMMAND respack --zip ${dir}/Setup.zip --files-json ${dir}/Files.json ${items}
        COMMAND ${strip_executable} -o ${file}.new $<TARGET_FILE:${target}>
        COMMAND respack --append ${file}.new
            Skin.zip=${parts}/Skin.zip Files.json=${dir}/Files.json Setup.zip=${dir}/Setup.zip
        COMMAND ${CMAKE_COMMAND} -E rename ${file}.new ${file}
        DEPENDS ${target} ${target}_package respack ${sources} ${parts}/Skin.zip
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package_contents.cmake
        COMMENT "Stripping ${target} and appending its resource package again for installing"
        VERBATIM
    )
    add_custom_target(${target}_packaged ALL DEPENDS ${file})
    set(${libraries_var} ${libraries} PARENT_SCOPE)
endfunction()
