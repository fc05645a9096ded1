target_link_libraries(${name} PRIVATE quillpost_zip)
