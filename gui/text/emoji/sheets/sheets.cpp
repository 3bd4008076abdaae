// The sprite sheets are compiled into this library as resources
// (":/images/emoji_<n>.webp"); a static library needs one source of its own.
