target_link_libraries(${name} PRIVATE quillpost_zip)
find_package(ZLIB REQUIRED)
target_link_libraries(${name} PRIVATE ZLIB::ZLIB)
