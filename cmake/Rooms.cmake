# Each library sees only the source folders it may use: its include root in the build tree holds
# links to those folders (or files) alone, so that an include of another room's header does not
# build. pellory_room(TARGET PATH...) with PATHs relative to src/.
function(pellory_room target)
    set(root ${CMAKE_BINARY_DIR}/rooms/${target})
    foreach(path IN LISTS ARGN)
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
