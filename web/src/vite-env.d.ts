/// <reference types="vite/client" />

declare const __BUILD_LABEL__: string;
